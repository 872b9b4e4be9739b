// Page types of the share dialog, field for field as the C++ structs in
// src/app/share/share_options.hpp and src/app/share/share_dialog.hpp.

export interface ShareOptions {
  metric: 'mrr' | 'arr';
  theme: 'light' | 'dark';
  showGoal: boolean;
  showChart: boolean;
  hideAmounts: boolean;
}

export interface ShareChoice {
  value: string;
  label: string;
}

export interface ShareSegment {
  label: string;
  choices: ShareChoice[];
}

export interface ShareSwitchRow {
  key: 'showGoal' | 'showChart' | 'hideAmounts';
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
