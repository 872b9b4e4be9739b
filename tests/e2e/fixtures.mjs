// Seed documents for the end-to-end tests. Dates lie well in the past so the
// figures do not depend on the day the tests run.
export function seededDocument() {
  return {
    version: 1,
    incomes: [
      {
        id: 'a1000001',
        name: 'Acme retainer',
        emoji: '🚀',
        amount: 1000,
        cadence: 'monthly',
        active: true,
        since: '2024-01-01',
        payday: 15,
        createdAt: '2024-01-01T09:00:00.000Z',
      },
      {
        id: 'a1000002',
        name: 'Yearly license',
        emoji: '',
        amount: 1200,
        cadence: 'yearly',
        active: true,
        since: '2024-02-10',
        createdAt: '2024-02-10T09:00:00.000Z',
      },
    ],
    payments: [],
    goals: [
      {
        id: 'g1000001',
        name: 'Ramen profitable',
        emoji: '🍜',
        metric: 'mrr',
        target: 4000,
        createdAt: '2024-01-01T09:00:00.000Z',
      },
    ],
    primaryGoalId: 'g1000001',
    history: [],
    settings: {
      menubarDisplay: 'mrr',
      currency: 'USD',
      theme: 'light',
      firstLaunchDone: true,
      notifyGoal: true,
      notifyMonthly: true,
      hotkeyEnabled: true,
      stripeConnected: false,
      stripeAutoSync: true,
    },
  };
}
