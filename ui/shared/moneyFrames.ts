// Formats the frames of a money animation on the C++ side, so every amount on
// screen goes through the one formatter. One command call per glide returns
// the texts of all sampled frames.
import { invoke } from './bridge';
import { easeOutCubic } from './tween';

/** Frames sampled per glide; the frame shown is the one nearest in time. */
export const FRAME_SAMPLES = 48;

/** The whole amounts shown at t = i / samples for i = 0..samples. */
export function frameAmounts(from: number, to: number, samples = FRAME_SAMPLES): number[] {
  const out: number[] = [];
  for (let i = 0; i <= samples; i++) {
    const t = i / samples;
    out.push(Math.round(i === samples ? to : from + (to - from) * easeOutCubic(t)));
  }
  return out;
}

/** Texts for the given amounts in the currency, from command format_money_list. */
export function formatMoneyList(amounts: number[], currency: string): Promise<string[]> {
  return invoke('format_money_list', { amounts, currency });
}
