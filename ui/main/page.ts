// Page start of the main window and the theme rule.
import { invoke, listen } from '../shared/bridge';
import { applyTheme } from '../shared/theme';

async function readTheme(): Promise<string> {
  const settings = await invoke('settings_open');
  return settings?.theme ?? 'system';
}

let lastTheme: string | null = null;

async function followTheme(): Promise<void> {
  try {
    const theme = await readTheme();
    if (theme !== lastTheme) {
      lastTheme = theme;
      applyTheme(theme);
    }
  } catch {
    // A failed read keeps the current look.
  }
}

/**
 * Applies the stored theme, then tells the host the page has started: the
 * host pushes the tray title, handles the very first launch (stores
 * firstLaunchDone and shows this window) and runs the unforced Stripe sync.
 */
export async function startPage(): Promise<void> {
  await followTheme();
  // The theme follows settings.theme also when the other window changes it.
  listen('brightfold://data-changed', () => void followTheme());
  // Not awaited: the host's start duties (title, first launch, an unforced
  // Stripe sync) need not hold back the dashboard.
  invoke('page_ready', { page: 'main' }).catch(() => {
    // The dashboard still shows; the host syncs again on focus.
  });
}
