// Debian's chromium as an Electron-like host, driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on descriptor 3, answers on 4, each message ending in NUL),
// so no driver library and no browser download is needed.

import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { StringDecoder } from 'node:string_decoder';
import { pathToFileURL } from 'node:url';
import type { Writable } from 'node:stream';
import type { Xvfb } from './processes.js';

interface Pending {
  resolve: (result: any) => void;
  reject: (error: Error) => void;
}

export class Chromium {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private sessionId: string | undefined;
  private received = '';
  private readonly decoder = new StringDecoder('utf8');

  private constructor(
    private readonly child: ChildProcess,
    private readonly profile: string,
  ) {
    const commands = child.stdio[3] as Writable;
    commands.on('error', () => {});
    (child.stdio[4] as NodeJS.ReadableStream).on('data', (chunk: Buffer) => this.onData(chunk));
    child.once('exit', () => {
      for (const waiting of this.pending.values()) waiting.reject(new Error('chromium ended'));
      this.pending.clear();
    });
  }

  static chromiumBinary = '/usr/bin/chromium';

  /** Opens `html` full screen on the display and waits until the page has loaded. */
  static async open(xvfb: Xvfb, html: string): Promise<Chromium> {
    const profile = mkdtempSync(join(tmpdir(), 'zentu-chromium-'));
    const page = join(profile, 'page.html');
    writeFileSync(page, html);
    const child = spawn(
      Chromium.chromiumBinary,
      [
        ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        '--test-type',
        '--disable-gpu',
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-smooth-scrolling',
        '--force-device-scale-factor=1',
        `--user-data-dir=${profile}`,
        '--remote-debugging-pipe',
        '--kiosk',
        pathToFileURL(page).href,
      ],
      { env: xvfb.env, stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] },
    );
    const browser = new Chromium(child, profile);
    try {
      const deadline = Date.now() + 30_000;
      let targetId: string | undefined;
      while (targetId === undefined) {
        if (Date.now() > deadline) throw new Error('chromium opened no page');
        const { targetInfos } = await browser.send('Target.getTargets');
        targetId = targetInfos.find(
          (t: any) => t.type === 'page' && t.url.startsWith('file:'),
        )?.targetId;
        if (targetId === undefined) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      browser.sessionId = (
        await browser.send('Target.attachToTarget', { targetId, flatten: true })
      ).sessionId;
      while ((await browser.read('document.readyState')) !== 'complete') {
        if (Date.now() > deadline) throw new Error('the page did not load');
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      return browser;
    } catch (error) {
      await browser.close();
      throw error;
    }
  }

  /** Runs an expression in the page (awaiting a promise) and returns its value. */
  async evaluate(expression: string): Promise<any> {
    const answer = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
    });
    if (answer.exceptionDetails)
      throw new Error(`page threw: ${JSON.stringify(answer.exceptionDetails)}`);
    return answer.result.value;
  }

  /**
   * Like evaluate, for an expression that only reads: a busy renderer may swap the page's
   * execution context while an answer is on its way, and a read can simply be asked again.
   */
  async read(expression: string): Promise<any> {
    for (let attempt = 1; ; attempt += 1) {
      try {
        return await this.evaluate(expression);
      } catch (error) {
        if (attempt >= 5 || !/context/i.test(String(error))) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }

  async close(): Promise<void> {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.child.kill('SIGTERM');
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(timer);
    }
    // Chromium's helper processes can still be writing into the profile for a moment after the
    // browser itself has exited, so the removal retries while the folder fills again.
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }

  private send(method: string, params: object = {}): Promise<any> {
    const id = this.nextId++;
    const message = {
      id,
      method,
      params,
      ...(this.sessionId ? { sessionId: this.sessionId } : {}),
    };
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      (this.child.stdio[3] as Writable).write(`${JSON.stringify(message)}\0`);
    });
  }

  private onData(chunk: Buffer): void {
    this.received += this.decoder.write(chunk);
    let end: number;
    while ((end = this.received.indexOf('\0')) >= 0) {
      const message = JSON.parse(this.received.slice(0, end));
      this.received = this.received.slice(end + 1);
      const waiting = message.id !== undefined ? this.pending.get(message.id) : undefined;
      if (!waiting) continue;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${message.error.message}`));
      else waiting.resolve(message.result);
    }
  }
}
