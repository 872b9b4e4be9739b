// Shapes of the C++ view models the main window renders (see
// docs/main-window-commands.md). Every text arrives formatted.

export interface Money {
  value: number;
  text: string;
}

export type Tone = 'up' | 'down' | 'muted' | 'error' | 'flat';

export interface Delta {
  value: number;
  text: string;
  tone: Tone;
}

export interface EarnedRow {
  badge: string;
  name: string;
  share: string;
  total: string;
  value: number;
}

export interface IncomeRow {
  id: string;
  name: string;
  badge: string;
  paused: boolean;
  tag: null | { text: string; tone: Tone };
  subline: string;
  mrr: string;
  mrrValue: number;
  mrrUnit: string;
  detailsTooltip: string;
  detailsLabel: string;
  editTooltip: string;
  editLabel: string;
  deleteLabel: string;
  deleteTooltip: string;
  deleteArmedTooltip: string;
  switch: { checked: boolean; disabled: boolean; label: string; tooltip: string };
}

export interface PrimaryGoal {
  id: string;
  name: string;
  emoji: string;
  progress: number;
  percent: string;
  reached: boolean;
  status: string;
  hint: string | null;
}

export interface GoalRow {
  id: string;
  name: string;
  emoji: string;
  primary: boolean;
  starLabel: string;
  starTooltip: string;
  progress: number;
  percent: string;
  reached: boolean;
  line: string;
  editLabel: string;
  deleteLabel: string;
  deleteTooltip: string;
  deleteArmedTooltip: string;
}

export interface YearsCard {
  title: string;
  columns: string[];
  showPaid: boolean;
  rows: { year: number; ytd: boolean; recurring: string; paid: string; total: string }[];
  more: null | { range: string; label: string; total: string };
  showRecentOnly: string | null;
}

export interface PaymentRow {
  id: string;
  note: string;
  income: string | null;
  date: string;
  amount: string;
  editLabel: string;
  editTooltip: string;
  deleteLabel: string;
  deleteTooltip: string;
  deleteArmedTooltip: string;
}

// The last row of a list cut short; a click asks for `next` rows.
export interface ShowMoreRow {
  label: string;
  hidden: string;
  shown: number;
  next: number;
}

export interface DashboardView {
  currency: string;
  theme?: string;
  header: { title: string; stripe: null | { text: string; tone: Tone } };
  mrrCard: { caption: string; figure: Money; change: Delta };
  arrCard: { caption: string; figure: Money; note: string };
  earnedCard: {
    caption: string;
    summerToggle: { label: string; pressed: boolean; tooltip: string };
    bySourceButton: null | { label: string; tooltip: string };
    figure: Money;
    breakdown: string;
    bySource: EarnedRow[];
  };
  incomeCard: {
    title: string;
    count: number | null;
    addLabel: string;
    empty: null | { title: string; text: string; connectStripe: string | null; addManually: string | null };
    rows: IncomeRow[];
    more: ShowMoreRow | null;
  };
  primaryGoal: PrimaryGoal | null;
  goalsCard: {
    title: string;
    addLabel: string;
    empty: null | { title: string; text: string };
    rows: GoalRow[];
  };
  yearsCard: YearsCard | null;
  paymentsCard: {
    title: string;
    count: number | null;
    summary: null | { allTime: Money; allTimeSuffix: string; thisYear: Money; thisYearSuffix: string };
    importLabel: string;
    logLabel: string;
    empty: null | { title: string; text: string };
    rows: PaymentRow[];
    more: ShowMoreRow | null;
  };
  sources: { id: string; name: string }[];
}

export interface ChartSample {
  t: number;
  value: number;
  money: string;
  when: string;
  x: number;
  y: number;
  tipLeft: number;
  tipTop: number;
}

export interface ChartView {
  title: string;
  tabsLabel: string;
  tabs: { key: string; label: string; selected: boolean }[];
  timeframe: string;
  empty: string | null;
  badge: null | { tone: 'up' | 'down' | 'flat'; text: string; name: string; full: string };
  ariaLabel: string;
  model: null | {
    t0: number;
    t1: number;
    shortSpan: boolean;
    top: number;
    step: number;
    delta: number;
    pct: number | null;
    samples: ChartSample[];
    yTicks: { value: number; label: string; y: number; zero: boolean }[];
    dateLabels: { text: string; x: number; anchor: 'start' | 'middle' | 'end' }[];
    geometry: null | {
      width: number;
      height: number;
      plotWidth: number;
      plotHeight: number;
      baseline: number;
      line: string;
      area: string;
      gridX1: number;
      gridX2: number;
      top: number;
    };
  };
}

export interface Choice {
  value: string;
  label: string;
}

export interface IncomeDraft {
  name: string;
  emoji: string;
  amount: string;
  cadence: string;
  since: string;
  until: string;
  weeklyPayday: string;
  monthlyPayday: string;
  rateMode: 'change' | 'rewrite';
  effective: string;
}

export interface IncomeEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  stripeNote: string | null;
  locked: boolean;
  draft: IncomeDraft;
  emojiPresets: string[];
  cadences: Choice[];
  weeklyChoices: Choice[];
  monthlyChoices: Choice[];
  billingMonthHint: string;
  rateQuestion: { legend: string; change: string; rewrite: string; rewriteHint: string };
  labels: Record<string, string>;
}

export interface IncomeEditorPreview {
  valid: boolean;
  canSubmit?: boolean;
  preview: string;
  showRateQuestion: boolean;
  payday: null | 'weekly' | 'monthly';
  showBillingMonthHint: boolean;
  untilMin: string;
}

export interface IncomeDetailView {
  title: string;
  id: string;
  badge: string;
  name: string;
  line: string;
  status: string;
  stripeLine: string | null;
  lifetime: { label: string; value: string; sub: string };
  rate: { label: string; value: string; unit: string; sub: string; months: number };
  rateHistory: null | {
    title: string;
    rows: { date: string; rate: string; current: boolean; currentSuffix: string | null }[];
  };
  payments: null | { title: string; rows: { id: string; note: string; date: string; amount: string }[] };
  logPaymentLabel: string;
  editLabel: string;
}

export interface GoalDraft {
  name: string;
  emoji: string;
  target: string;
  metric: string;
  deadline: string;
}

export interface GoalEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  draft: GoalDraft;
  emojiPresets: string[];
  metrics: Choice[];
  labels: Record<string, string>;
}

export interface PaymentDraft {
  amount: string;
  date: string;
  incomeId: string;
  note: string;
}

export interface PaymentEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  draft: PaymentDraft;
  sources: Choice[];
  labels: Record<string, string>;
}

/** The damaged-file banner (store_banner); null while all is well. */
export interface StoreBanner {
  title: string;
  message: string;
  keptAt: string | null;
  revealLabel: string | null;
}
