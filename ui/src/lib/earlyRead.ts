// A read sent ahead of the screen that wants it: on a page load the entry sends it as soon as it
// can, instead of once the screen has loaded and drawn, and the screen's first read takes its
// reply, once, when it is for the same session. Any other read is sent afresh, so a reply for a
// session that has since ended never reaches the next one.

export interface EarlyRead<T> {
  /** Sends the read for this session now. */
  start(token: string): void;
  /** The reply of the read sent ahead for this session, once; otherwise a new read. */
  take(token: string | null): Promise<T>;
  /** Forgets a read sent ahead that nobody took: the next one reads afresh. */
  drop(): void;
}

export function earlyRead<T>(read: (token: string | null) => Promise<T>): EarlyRead<T> {
  let ahead: { token: string; reply: Promise<T> } | undefined;
  return {
    start(token) {
      const reply = read(token);
      // Taken up, failure included, by the first read of the same session.
      reply.catch(() => undefined);
      ahead = { token, reply };
    },
    take(token) {
      const started = ahead;
      ahead = undefined;
      return started && started.token === token ? started.reply : read(token);
    },
    drop() {
      ahead = undefined;
    },
  };
}
