// The movements card's view model as the C++ command movements_view returns it.
export type MovementKind = 'new' | 'expansion' | 'reactivation' | 'contraction' | 'churn';

export interface MovementSegment {
  kind: MovementKind;
  start: number;
  size: number;
}

export interface MovementTipLine {
  kind: MovementKind;
  label: string;
  amount: string;
  incomes: string;
}

export interface MovementBar {
  key: string;
  label: string;
  year: string | null;
  title: string;
  up: MovementSegment[];
  down: MovementSegment[];
  net: number;
  netText: string;
  lines: MovementTipLine[];
  current: boolean;
}

export interface MovementsView {
  title: string;
  empty: boolean;
  emptyText: string;
  bars: MovementBar[];
  legend: { kind: MovementKind; label: string }[];
  thisMonth: string;
  quickRatio: string;
  netChurn: string;
}
