// Shapes of the settings view's and the Stripe dialog's C++ view models,
// field for field as the structs of src/app/views/settings_view.hpp,
// src/app/actions/export_actions.hpp and src/app/stripe/connect_view.hpp
// declare them (to be replaced by the generated contract types).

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

export type SwitchKey = 'launchAtLogin' | 'hotkeyEnabled' | 'notifyGoal' | 'notifyMonthly' | 'stripeAutoSync';

export interface Choice {
  value: string;
  label: string;
  selected: boolean;
}

export interface DisplayOption {
  value: 'mrr' | 'arr' | 'goal' | 'icon';
  label: string;
  hint: string;
  chip: string;
  selected: boolean;
}

export interface SwitchRow {
  key: SwitchKey;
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

export interface LaunchAtLoginState {
  enabled: boolean;
}

export interface ExportOutcome {
  status: 'saved' | 'cancelled' | 'failed';
  message: string | null;
}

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

// KeyCheck (src/app/stripe/connection.hpp), the answer of stripe_key_check.
export interface StripeKeyCheck {
  restricted: boolean;
  fullSecretKey: boolean;
  warning: string | null;
}

// ConnectPreview and its rows (src/app/stripe/connection.hpp), the answer of
// stripe_connect_begin.
export interface StripePreviewSub {
  stripeId: string;
  name: string;
  line: string;
  include: boolean;
  linkTo: string;
  includeLabel: string;
  linkLabel: string;
}

export interface StripePreview {
  keyLabel: string;
  testMode: boolean;
  subscriptionCount: number;
  chargeCount: number;
  subscriptionWord: string;
  paymentWord: string;
  foundText: string;
  foundRuns: TextRun[];
  manualIncomes: { id: string; label: string }[];
  subs: StripePreviewSub[];
  chargesTotal: number;
  chargesTotalText: string;
  chargesLine: string;
  skipped: string[];
  skippedSummary: string;
  importButton: string;
}
