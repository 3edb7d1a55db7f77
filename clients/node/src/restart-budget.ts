// How often a crashed helper may be restarted: at most `maxRestarts` within any `windowMs`.

export interface RestartPolicy {
  /** Restarts allowed within the window (default 3). */
  maxRestarts?: number;
  /** The sliding window in milliseconds (default 60000). */
  windowMs?: number;
}

const defaultPolicy = { maxRestarts: 3, windowMs: 60_000 };

export class RestartBudget {
  private readonly maxRestarts: number;
  private readonly windowMs: number;
  private readonly taken: number[] = [];

  constructor(
    policy: boolean | RestartPolicy | undefined,
    private readonly now: () => number = Date.now,
  ) {
    const chosen =
      policy === false ? { maxRestarts: 0 } : policy === true || policy === undefined ? {} : policy;
    this.maxRestarts = chosen.maxRestarts ?? defaultPolicy.maxRestarts;
    this.windowMs = chosen.windowMs ?? defaultPolicy.windowMs;
  }

  /** Uses one restart; false when the budget of the window is spent. */
  take(): boolean {
    const time = this.now();
    while (this.taken.length > 0 && time - this.taken[0]! >= this.windowMs) this.taken.shift();
    if (this.taken.length >= this.maxRestarts) return false;
    this.taken.push(time);
    return true;
  }

  /** Why no restart followed, for the final error. */
  describe(): string {
    return this.maxRestarts === 0
      ? 'restarts are off'
      : `it was restarted ${this.maxRestarts} times within ${this.windowMs} ms already; giving up`;
  }
}
