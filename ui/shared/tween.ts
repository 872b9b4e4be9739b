// The glide of AnimatedMoney and ProgressMeter: on each new target the shown
// value moves from where it is to the target over a fixed duration (after an
// optional delay), eased with the cubic ease-out f(t) = (t - 1)^3 + 1.
export function easeOutCubic(t: number): number {
  const u = t - 1;
  return u * u * u + 1;
}

export interface Tween {
  /** Starts gliding to a new target from the value shown now. */
  to(target: number): void;
  /** Stops any running frame loop. */
  stop(): void;
}

/**
 * Creates a tween that starts at `initial` and calls onFrame with the shown
 * value and the progress of the current glide (0..1) on every animation frame.
 */
export function createTween(
  initial: number,
  duration: number,
  delay: number,
  onFrame: (value: number, t: number) => void,
): Tween {
  let shown = initial;
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const cancel = () => {
    if (frame) cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
    frame = 0;
    timer = undefined;
  };

  return {
    to(target: number) {
      cancel();
      const from = shown;
      if (!(duration > 0)) {
        shown = target;
        onFrame(shown, 1);
        return;
      }
      const start = () => {
        const began = performance.now();
        const step = (now: number) => {
          const t = Math.min(1, Math.max(0, (now - began) / duration));
          shown = t >= 1 ? target : from + (target - from) * easeOutCubic(t);
          onFrame(shown, t);
          frame = t >= 1 ? 0 : requestAnimationFrame(step);
        };
        frame = requestAnimationFrame(step);
      };
      if (delay > 0) timer = setTimeout(start, delay);
      else start();
    },
    stop: cancel,
  };
}
