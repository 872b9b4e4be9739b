// Generated from the BF_CONTRACT and BF_ENUM declarations and the typed command
// registrations under src/ by ui/tools/contract-gen.mjs.
// Do not edit: change the C++ side and run `npm run contract` in ui/.

// ---- src/app/dashboard/chart_view.hpp

export type TimeframeKey = '1w' | '1m' | '3m' | '1y' | 'all';

export type TextAnchor = 'start' | 'middle' | 'end';

export interface ChartArgs {
  timeframe: string;
  width: number;
  height: number;
}

export interface ChartTab {
  key: TimeframeKey;
  label: string;
  selected: boolean;
}

export interface ChartBadge {
  tone: Trend;
  text: string;
  name: string;
  full: string;
}

export interface ChartPoint {
  t: number;
  value: number;
  money: string;
  when: string;
  x: number | null;
  y: number | null;
  tipLeft: number | null;
  tipTop: number | null;
}

export interface ChartTick {
  value: number;
  label: string;
  zero: boolean;
  y: number | null;
}

export interface ChartDateLabel {
  text: string;
  anchor: TextAnchor;
  x: number | null;
  y: number | null;
}

export interface ChartGeometry {
  width: number;
  height: number;
  plotWidth: number;
  plotHeight: number;
  top: number;
  baseline: number;
  gridX1: number;
  gridX2: number;
  line: string;
  area: string;
}

export interface ChartPlot {
  t0: number;
  t1: number;
  shortSpan: boolean;
  top: number;
  step: number;
  delta: number;
  pct: number | null;
  samples: ChartPoint[];
  yTicks: ChartTick[];
  dateLabels: ChartDateLabel[];
  geometry: ChartGeometry | null;
}

export interface ChartView {
  title: string;
  tabsLabel: string;
  tabs: ChartTab[];
  timeframe: string;
  empty: string | null;
  badge: ChartBadge | null;
  ariaLabel: string;
  model: ChartPlot | null;
}

// ---- src/app/dashboard/dashboard_view.hpp

export interface DashboardOptions {
  summerOnly: boolean;
  allYears: boolean;
  incomeRows: number;
  paymentRows: number;
}

export interface DashboardHeader {
  title: string;
  stripe: Tag | null;
}

export interface MrrCard {
  caption: string;
  figure: Money;
  change: Delta;
}

export interface ArrCard {
  caption: string;
  figure: Money;
  note: string;
}

export interface ButtonTexts {
  label: string;
  tooltip: string;
}

export interface SummerToggle {
  label: string;
  pressed: boolean;
  tooltip: string;
}

export interface EarnedRow {
  badge: string;
  name: string;
  share: string;
  total: string;
  value: number;
}

export interface EarnedCard {
  caption: string;
  summerToggle: SummerToggle;
  bySourceButton: ButtonTexts | null;
  figure: Money;
  breakdown: string;
  bySource: EarnedRow[];
}

export interface EmptyTexts {
  title: string;
  text: string;
}

export interface IncomeEmpty {
  title: string;
  text: string;
  connectStripe: string | null;
  addManually: string | null;
}

export interface IncomeSwitch {
  checked: boolean;
  disabled: boolean;
  label: string;
  tooltip: string;
}

export interface IncomeRow {
  id: string;
  name: string;
  badge: string;
  paused: boolean;
  tag: Tag | null;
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
  activeSwitch: IncomeSwitch;
}

export interface IncomeCard {
  title: string;
  count: number | null;
  addLabel: string;
  empty: IncomeEmpty | null;
  rows: IncomeRow[];
  more: ShowMoreRow | null;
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

export interface GoalsCard {
  title: string;
  addLabel: string;
  empty: EmptyTexts | null;
  rows: GoalRow[];
}

export interface YearRow {
  year: number;
  ytd: boolean;
  recurring: string | null;
  paid: string | null;
  total: string;
}

export interface YearsMore {
  range: string;
  label: string;
  total: string;
}

export interface YearsCard {
  title: string;
  columns: string[];
  showPaid: boolean;
  rows: YearRow[];
  more: YearsMore | null;
  showRecentOnly: string | null;
}

export interface PaymentsSummary {
  allTime: Money;
  allTimeSuffix: string;
  thisYear: Money;
  thisYearSuffix: string;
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

export interface PaymentsCard {
  title: string;
  count: number | null;
  summary: PaymentsSummary | null;
  importLabel: string;
  logLabel: string;
  empty: EmptyTexts | null;
  rows: PaymentRow[];
  more: ShowMoreRow | null;
}

export interface SourceRef {
  id: string;
  name: string;
}

export interface DashboardView {
  currency: string;
  header: DashboardHeader;
  mrrCard: MrrCard;
  arrCard: ArrCard;
  earnedCard: EarnedCard;
  incomeCard: IncomeCard;
  primaryGoal: PrimaryGoal | null;
  goalsCard: GoalsCard;
  yearsCard: YearsCard | null;
  paymentsCard: PaymentsCard;
  sources: SourceRef[];
}

// ---- src/app/goals/goal_editor.hpp

export interface GoalDraft {
  name: string;
  emoji: string;
  target: string;
  metric: string;
  deadline: string;
}

export interface GoalEditorArgs {
  id: string | null;
  draft: GoalDraft;
}

export interface GoalEditorLabels {
  name: string;
  namePlaceholder: string;
  icon: string;
  target: string;
  targetPlaceholder: string;
  metric: string;
  deadline: string;
  cancel: string;
}

export interface GoalEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  draft: GoalDraft;
  emojiPresets: string[];
  metrics: EditorChoice[];
  labels: GoalEditorLabels;
}

export interface GoalEditorPreview {
  valid: boolean;
  canSubmit: boolean;
  preview: string;
}

// ---- src/app/import/import_actions.hpp

export interface ImportResult {
  imported: number;
  note: string | null;
}

// ---- src/app/import/import_dialog.hpp

export type ImportOpenStatus = 'opened' | 'cancelled' | 'failed';

export interface ImportChoices {
  date: number;
  amount: number;
  note: number;
  hasHeader: boolean;
  incomeId: string | null;
  includeDuplicates: boolean;
  encoding: string;
  separator: '' | 'comma' | 'semicolon' | 'tab';
  amounts: 'positiveIn' | 'negativeIn' | 'inColumn' | 'indicator';
  moneyOut: number;
  indicator: number;
  inMark: string;
  guessColumns: boolean;
}

export interface ImportOption {
  value: number;
  label: string;
}

export interface ImportTextOption {
  value: string;
  label: string;
}

export interface ImportSourceOption {
  id: string | null;
  label: string;
}

export interface ImportPreviewRow {
  date: string;
  note: string;
  amount: string;
  duplicate: boolean;
}

export interface ImportSkippedRow {
  row: string;
  reason: string;
}

export interface ImportDialogView {
  title: string;
  fileName: string;
  fileFacts: string;
  notice: string | null;
  choices: ImportChoices;
  dateLabel: string;
  amountLabel: string;
  noteLabel: string;
  noNoteLabel: string;
  headerLabel: string;
  tagLabel: string;
  separatorLabel: string;
  separators: ImportTextOption[];
  encodingLabel: string;
  encodings: ImportTextOption[];
  amountsLabel: string;
  amountsModes: ImportTextOption[];
  moneyOutLabel: string;
  indicatorLabel: string;
  inMarkLabel: string;
  inMarks: ImportTextOption[];
  columns: ImportOption[];
  sources: ImportSourceOption[];
  preview: ImportPreviewRow[];
  more: string | null;
  skippedTitle: string;
  skipped: ImportSkippedRow[];
  skippedMore: string | null;
  duplicates: number;
  duplicatesLabel: string;
  summary: string;
  ready: boolean;
  cancelLabel: string;
  importLabel: string;
}

export interface ImportFailureView {
  title: string;
  message: string;
  closeLabel: string;
}

export interface ImportOpened {
  status: ImportOpenStatus;
  session: number;
  choices: ImportChoices | null;
  failure: ImportFailureView | null;
}

// ---- src/app/income/income_detail.hpp

export interface RecordArgs {
  id: string;
}

export interface DetailFigure {
  label: string;
  value: string;
  sub: string;
}

export interface DetailRate {
  label: string;
  value: string;
  unit: string;
  sub: string;
  months: number;
}

export interface RateRow {
  date: string;
  rate: string;
  current: boolean;
  currentSuffix: string | null;
}

export interface RateHistory {
  title: string;
  rows: RateRow[];
}

export interface DetailPayment {
  id: string;
  note: string;
  date: string;
  amount: string;
}

export interface DetailPayments {
  title: string;
  rows: DetailPayment[];
  more: ShowMoreRow | null;
}

export interface IncomeDetailView {
  title: string;
  id: string;
  badge: string;
  name: string;
  line: string;
  status: string;
  stripeLine: string | null;
  lifetime: DetailFigure;
  rate: DetailRate;
  rateHistory: RateHistory | null;
  payments: DetailPayments | null;
  logPaymentLabel: string;
  editLabel: string;
}

export interface IncomeDetailArgs {
  id: string;
  paymentRows: number;
}

// ---- src/app/income/income_editor.hpp

export type PaydayKind = 'weekly' | 'monthly';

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

export interface IncomeEditorArgs {
  id: string | null;
  draft: IncomeDraft;
}

export interface RateQuestion {
  legend: string;
  change: string;
  rewrite: string;
  rewriteHint: string;
}

export interface IncomeEditorLabels {
  name: string;
  namePlaceholder: string;
  icon: string;
  amount: string;
  amountPlaceholder: string;
  billing: string;
  since: string;
  until: string;
  payday: string;
  cancel: string;
}

export interface IncomeEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  stripeNote: string | null;
  locked: boolean;
  draft: IncomeDraft;
  emojiPresets: string[];
  cadences: EditorChoice[];
  weeklyChoices: EditorChoice[];
  monthlyChoices: EditorChoice[];
  billingMonthHint: string;
  rateQuestion: RateQuestion;
  labels: IncomeEditorLabels;
}

export interface IncomeEditorPreview {
  valid: boolean;
  canSubmit: boolean;
  preview: string;
  showRateQuestion: boolean;
  payday: PaydayKind | null;
  showBillingMonthHint: boolean;
  untilMin: string;
}

// ---- src/app/kit/command_args.hpp

export interface IdArgs {
  id: string;
}

export interface SettingsSaveArgs {
  settings: SettingsRecord;
}

export interface ImportSessionArgs {
  session: number;
  choices: ImportChoices | null;
}

export interface StripeKeyArgs {
  key: string;
}

export interface ConnectButtonArgs {
  included: number;
  importPayments: boolean;
  chargeCount: number;
}

export interface SubscriptionChoice {
  stripeId: string;
  include: boolean | null;
  linkTo: string | null;
}

export interface ConnectApplyArgs {
  choices: SubscriptionChoice[];
  importPayments: boolean;
}

export interface DisconnectArgs {
  removeImported: boolean;
}

// ---- src/app/kit/show_more.hpp

export interface ShowMoreRow {
  label: string;
  hidden: string;
  shown: number;
  next: number;
}

// ---- src/app/kit/view_common.hpp

export type Trend = 'up' | 'down' | 'flat';

export type TagTone = 'up' | 'down' | 'muted' | 'error';

export interface Money {
  value: number;
  text: string;
}

export interface Delta {
  value: number;
  text: string;
  tone: Trend;
}

export interface Tag {
  text: string;
  tone: TagTone;
}

export interface EditorChoice {
  value: string;
  label: string;
}

export interface SaveReply {
  note: string | null;
}

// ---- src/app/movements/movements_view.hpp

export type MovementKind = 'new' | 'expansion' | 'reactivation' | 'contraction' | 'churn';

export interface MovementsArgs {
  timeframe: string;
}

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

export interface MovementLegendItem {
  kind: MovementKind;
  label: string;
}

export interface MovementsView {
  title: string;
  empty: boolean;
  emptyText: string;
  bars: MovementBar[];
  legend: MovementLegendItem[];
  thisMonth: string;
  quickRatio: string;
  netChurn: string;
}

// ---- src/app/payments/payment_editor.hpp

export interface PaymentDraft {
  amount: string;
  date: string;
  incomeId: string;
  note: string;
}

export interface PaymentEditorArgs {
  id: string | null;
  presetIncomeId: string | null;
  draft: PaymentDraft;
}

export interface PaymentEditorLabels {
  amount: string;
  amountPlaceholder: string;
  date: string;
  source: string;
  note: string;
  notePlaceholder: string;
  cancel: string;
}

export interface PaymentEditorInit {
  id: string | null;
  title: string;
  submitLabel: string;
  draft: PaymentDraft;
  sources: EditorChoice[];
  labels: PaymentEditorLabels;
}

export interface PaymentEditorPreview {
  valid: boolean;
  canSubmit: boolean;
}

// ---- src/app/popover/popover_view.hpp

export interface PopoverGoal {
  target: string;
  progress: number;
  percent: string;
  reached: boolean;
  remaining: string | null;
  note: string | null;
}

export interface PopoverPayday {
  label: string;
  name: string;
  amount: string;
}

export interface PopoverIncome {
  id: string;
  badge: string;
  name: string;
  ends: string | null;
  mrr: string;
}

export interface PopoverView {
  currency: string;
  mrr: Money;
  arr: Money;
  monthChange: Delta;
  goal: PopoverGoal | null;
  paydays: PopoverPayday[];
  incomes: PopoverIncome[];
}

export interface MoneyListArgs {
  currency: string;
  amounts: number[];
}

export interface FitPopoverArgs {
  height: number;
}

// ---- src/app/settings/export_actions.hpp

export type ExportStatus = 'saved' | 'cancelled' | 'failed';

export interface ExportOutcome {
  status: ExportStatus;
  message: string | null;
}

export interface ExportArgs {
  kind: string;
}

// ---- src/app/settings/settings_actions.hpp

export interface SettingsRecord {
  menubarDisplay: string;
  currency: string;
  theme: string;
  launchAtLogin: boolean;
  notifyGoal: boolean;
  notifyMonthly: boolean;
  hotkeyEnabled: boolean;
  stripeAutoSync: boolean;
}

// ---- src/app/settings/settings_view.hpp

export type MenubarDisplay = 'mrr' | 'arr' | 'goal' | 'icon';

export type SettingSwitch = 'launchAtLogin' | 'hotkeyEnabled' | 'notifyGoal' | 'notifyMonthly' | 'stripeAutoSync';

export interface Choice {
  value: string;
  label: string;
  selected: boolean;
}

export interface DisplayOption {
  value: MenubarDisplay;
  label: string;
  hint: string;
  chip: string;
  selected: boolean;
}

export interface SwitchRow {
  key: SettingSwitch;
  title: string;
  hint: string;
  checked: boolean;
}

export interface ExportRow {
  kind: string;
  title: string;
  hint: string;
  button: string;
  savedButton: string;
}

export interface ActionRow {
  title: string;
  hint: string;
  button: string;
}

export interface ResetRow {
  title: string;
  hint: string;
  button: string;
  armedButton: string;
  disabled: boolean;
}

export interface DisconnectTexts {
  link: string;
  question: string;
  keep: string;
  remove: string;
  cancel: string;
}

export interface StripeSection {
  legend: string;
  connected: boolean;
  status: string;
  hint: string | null;
  connectButton: string;
  testModeBadge: string | null;
  account: string | null;
  syncButton: string;
  syncingButton: string;
  error: string | null;
  autoSync: SwitchRow;
  disconnect: DisconnectTexts;
}

export interface SettingsView {
  title: string;
  stripe: StripeSection;
  displayLegend: string;
  displays: DisplayOption[];
  appearanceLegend: string;
  themes: Choice[];
  currencyLabel: string;
  currencies: Choice[];
  switches: SwitchRow[];
  dataLegend: string;
  exports: ExportRow[];
  dataFile: ActionRow;
  reset: ResetRow;
  cancelButton: string;
  saveButton: string;
}

export interface SettingsViewArgs {
  working: SettingsRecord;
}

export interface LaunchAtLoginState {
  enabled: boolean;
}

// ---- src/app/share/share_dialog.hpp

export type ShareSwitch = 'showGoal' | 'showChart' | 'hideAmounts';

export interface ShareChoice {
  value: string;
  label: string;
}

export interface ShareSegment {
  label: string;
  choices: ShareChoice[];
}

export interface ShareSwitchRow {
  key: ShareSwitch;
  label: string;
  description: string;
  on: boolean;
  enabled: boolean;
}

export interface ShareStatusTexts {
  copied: string;
  saved: string;
  failed: string;
}

export interface ShareDialogView {
  title: string;
  previewAlt: string;
  metric: ShareSegment;
  appearance: ShareSegment;
  rows: ShareSwitchRow[];
  copyLabel: string;
  saveLabel: string;
  status: ShareStatusTexts;
}

export interface ShareCardPicture {
  dataUrl: string;
  width: number;
  height: number;
}

export interface ShareSaveResult {
  saved: boolean;
  path: string;
}

// ---- src/app/share/share_options.hpp

export interface ShareOptions {
  metric: 'mrr' | 'arr';
  theme: 'light' | 'dark';
  showGoal: boolean;
  showChart: boolean;
  hideAmounts: boolean;
}

export interface ShareArgs {
  options: ShareOptions;
}

// ---- src/app/store/store_banner.hpp

export interface StoreBanner {
  title: string;
  message: string;
  keptAt: string | null;
  revealLabel: string | null;
}

// ---- src/app/stripe/connect_view.hpp

export interface TextRun {
  text: string;
  bold: boolean;
}

export interface StripeConnectView {
  title: string;
  explanation: TextRun[];
  createKeyLink: string;
  createKeyRest: string;
  grantStep: TextRun[];
  pasteStep: string;
  keyLabel: string;
  keyPlaceholder: string;
  cancelButton: string;
  connectButton: string;
  checkingButton: string;
  importPaymentsLabel: string;
  newIncomeOption: string;
}

// ---- src/app/stripe/connection.hpp

export interface KeyCheck {
  restricted: boolean;
  fullSecretKey: boolean;
  warning: string | null;
}

export interface PreviewSubscription {
  stripeId: string;
  name: string;
  line: string;
  include: boolean;
  linkTo: string;
  includeLabel: string;
  linkLabel: string;
}

export interface PreviewIncome {
  id: string;
  label: string;
}

export interface ConnectPreview {
  keyLabel: string;
  testMode: boolean;
  subscriptionCount: number;
  chargeCount: number;
  subscriptionWord: string;
  paymentWord: string;
  foundText: string;
  foundRuns: TextRun[];
  manualIncomes: PreviewIncome[];
  subs: PreviewSubscription[];
  chargesTotal: number;
  chargesTotalText: string;
  chargesLine: string;
  skipped: string[];
  skippedSummary: string;
  importButton: string;
}

// ---- src/app/update/update_view.hpp

export type UpdateTone = 'muted' | 'error';

export type UpdateAction = 'check' | 'install';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'current' | 'installing' | 'error';

export interface UpdateHeaderButton {
  visible: boolean;
  text: string;
  disabled: boolean;
}

export interface UpdateRow {
  title: string;
  status: string;
  statusTone: UpdateTone;
  detail: string;
  button: string;
  action: UpdateAction;
  buttonDisabled: boolean;
}

export interface UpdateView {
  status: UpdateStatus;
  version: string | null;
  header: UpdateHeaderButton;
  row: UpdateRow;
}

// ---- src/host/host_args.hpp

export type PageName = 'main' | 'popover';

export interface PageReadyArgs {
  page: PageName;
}

export interface TrayTitleArgs {
  title: string;
}

export interface TextFileArgs {
  path: string;
  contents: string;
}

export interface BinaryFileArgs {
  path: string;
  dataBase64: string;
}

export interface HotkeyArgs {
  enabled: boolean;
}

// ---- commands

// Every command a page can call: its arguments and its result.
export interface Commands {
  app_info: { args: Record<string, never>; result: unknown };
  chart_view: { args: ChartArgs; result: ChartView };
  clock_now: { args: Record<string, never>; result: number };
  dashboard_view: { args: DashboardOptions; result: DashboardView };
  document_get: { args: Record<string, never>; result: unknown };
  export_data: { args: ExportArgs; result: ExportOutcome };
  fit_popover: { args: FitPopoverArgs; result: null };
  format_money_list: { args: MoneyListArgs; result: string[] };
  goal_delete: { args: IdArgs; result: SaveReply };
  goal_editor_init: { args: GoalEditorArgs; result: GoalEditorInit };
  goal_editor_preview: { args: GoalEditorArgs; result: GoalEditorPreview };
  goal_make_primary: { args: IdArgs; result: SaveReply };
  goal_save: { args: GoalEditorArgs; result: SaveReply };
  hide_popover: { args: Record<string, never>; result: null };
  history_reset: { args: Record<string, never>; result: SaveReply };
  import_close: { args: ImportSessionArgs; result: null };
  import_commit: { args: ImportSessionArgs; result: ImportResult };
  import_dialog_view: { args: ImportSessionArgs; result: ImportDialogView };
  import_open: { args: Record<string, never>; result: ImportOpened };
  income_delete: { args: IdArgs; result: SaveReply };
  income_detail_view: { args: IncomeDetailArgs; result: IncomeDetailView };
  income_editor_init: { args: IncomeEditorArgs; result: IncomeEditorInit };
  income_editor_preview: { args: IncomeEditorArgs; result: IncomeEditorPreview };
  income_save: { args: IncomeEditorArgs; result: SaveReply };
  income_toggle_active: { args: IdArgs; result: SaveReply };
  launch_at_login_state: { args: Record<string, never>; result: LaunchAtLoginState };
  movements_view: { args: MovementsArgs; result: MovementsView };
  open_main_window: { args: Record<string, never>; result: null };
  page_ready: { args: PageReadyArgs; result: null };
  payment_delete: { args: IdArgs; result: SaveReply };
  payment_editor_init: { args: PaymentEditorArgs; result: PaymentEditorInit };
  payment_editor_preview: { args: PaymentEditorArgs; result: PaymentEditorPreview };
  payment_save: { args: PaymentEditorArgs; result: SaveReply };
  popover_view: { args: Record<string, never>; result: PopoverView };
  quit_app: { args: Record<string, never>; result: null };
  read_text_file: { args: TextFileArgs; result: string };
  request_add_income: { args: Record<string, never>; result: null };
  request_add_payment: { args: Record<string, never>; result: null };
  request_share: { args: Record<string, never>; result: null };
  reveal_data_file: { args: Record<string, never>; result: null };
  reveal_kept_file: { args: Record<string, never>; result: null };
  set_hotkey_enabled: { args: HotkeyArgs; result: null };
  set_tray_title: { args: TrayTitleArgs; result: null };
  settings_open: { args: Record<string, never>; result: SettingsRecord };
  settings_save: { args: SettingsSaveArgs; result: SaveReply };
  settings_view: { args: SettingsViewArgs; result: SettingsView };
  share_card_copy: { args: ShareArgs; result: null };
  share_card_render: { args: ShareArgs; result: ShareCardPicture };
  share_card_save: { args: ShareArgs; result: ShareSaveResult };
  share_dialog_view: { args: ShareArgs; result: ShareDialogView };
  store_banner: { args: Record<string, never>; result: StoreBanner | null };
  store_status: { args: Record<string, never>; result: unknown };
  stripe_clear_key: { args: Record<string, never>; result: null };
  stripe_connect_apply: { args: ConnectApplyArgs; result: SaveReply };
  stripe_connect_begin: { args: StripeKeyArgs; result: ConnectPreview };
  stripe_connect_button: { args: ConnectButtonArgs; result: string };
  stripe_connect_cancel: { args: Record<string, never>; result: null };
  stripe_connect_view: { args: Record<string, never>; result: StripeConnectView };
  stripe_disconnect: { args: DisconnectArgs; result: null };
  stripe_has_key: { args: Record<string, never>; result: boolean };
  stripe_key_check: { args: StripeKeyArgs; result: KeyCheck };
  stripe_open_dashboard: { args: Record<string, never>; result: null };
  stripe_request: { args: Record<string, unknown>; result: unknown };
  stripe_set_key: { args: StripeKeyArgs; result: null };
  stripe_status: { args: Record<string, never>; result: unknown };
  stripe_sync_now: { args: Record<string, never>; result: null };
  update_check: { args: Record<string, never>; result: UpdateView };
  update_install: { args: Record<string, never>; result: UpdateView };
  update_view: { args: Record<string, never>; result: UpdateView };
  write_binary_file: { args: BinaryFileArgs; result: null };
  write_text_file: { args: TextFileArgs; result: null };
}
