// Page types of the import dialog, field for field as the C++ structs in
// src/app/import/import_dialog.hpp and src/app/import/import_actions.hpp.

export interface ImportChoices {
  date: number;
  amount: number;
  note: number;
  hasHeader: boolean;
  incomeId: string | null;
  includeDuplicates: boolean;
}

export interface ImportOption {
  value: number;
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
  status: 'opened' | 'cancelled' | 'failed';
  session: number;
  choices: ImportChoices | null;
  failure: ImportFailureView | null;
}

export interface ImportResult {
  imported: number;
  note: string | null;
}
