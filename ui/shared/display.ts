// Shapes shared by the display components and the view models that feed them.

/** Direction of a change, as the C++ side classifies it. */
export type DeltaKind = 'up' | 'down' | 'flat';

/** A change figure: the number, its direction and its formatted text. */
export interface DeltaView {
  value: number;
  kind: DeltaKind;
  text: string;
}

/** A money figure: the number and its formatted text. */
export interface MoneyView {
  value: number;
  text: string;
}
