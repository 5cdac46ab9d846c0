import { describe, expect, it } from "vitest";
import { createElement, Suspense, type ComponentType } from "react";
import { renderToString } from "react-dom/server";
import { lazyScreen, prefetchScreens, type IdleScheduler } from "./lazyScreen";

const Settings: ComponentType = () => null;

/** A chunk whose arrival the test decides. */
function chunk() {
  const calls: Array<{ resolve: (screen: ComponentType) => void; reject: (error: Error) => void }> = [];
  const load = () => new Promise<ComponentType>((resolve, reject) => calls.push({ resolve, reject }));
  return { load, calls };
}

/** Idle moments that come only when the test lets one pass. */
function idleMoments() {
  const waiting: Array<() => void> = [];
  const schedule: IdleScheduler = (work) => {
    waiting.push(work);
    return () => {
      const index = waiting.indexOf(work);
      if (index >= 0) waiting.splice(index, 1);
    };
  };
  const pass = async () => {
    waiting.shift()?.();
    await new Promise((settle) => setTimeout(settle, 0));
  };
  return { schedule, waiting, pass };
}

describe("lazyScreen", () => {
  it("fetches a chunk once however often it is asked for, and again after a failed fetch", async () => {
    const settings = chunk();
    const screen = lazyScreen(settings.load);

    const first = screen.preload();
    const second = screen.preload();
    expect(settings.calls).toHaveLength(1);
    settings.calls[0].reject(new Error("chunk missing"));
    await expect(first).rejects.toThrow("chunk missing");
    await expect(second).rejects.toThrow("chunk missing");

    const retry = screen.preload();
    expect(settings.calls).toHaveLength(2);
    settings.calls[1].resolve(Settings);
    await expect(retry).resolves.toBe(Settings);
    await expect(screen.preload()).resolves.toBe(Settings);
    expect(settings.calls).toHaveLength(2);
  });

  it("shows its fallback while the chunk is on its way, and nothing but the screen once fetched ahead", async () => {
    const SettingsPage: ComponentType = () => createElement("h1", null, "Settings");
    const page = (Screen: ComponentType) =>
      renderToString(createElement(Suspense, { fallback: "waiting" }, createElement(Screen)));

    const onItsWay = chunk();
    expect(page(lazyScreen(onItsWay.load))).toContain("waiting");

    const fetchedAhead = chunk();
    const Screen = lazyScreen(fetchedAhead.load);
    const arrived = Screen.preload();
    fetchedAhead.calls[0].resolve(SettingsPage);
    await arrived;
    const shown = page(Screen);
    expect(shown).toContain("<h1>Settings</h1>");
    expect(shown).not.toContain("waiting");
  });
});

describe("prefetchScreens", () => {
  it("fetches one screen per idle moment, each after the one before has arrived or failed", async () => {
    const [roles, users, audit] = [chunk(), chunk(), chunk()];
    const screens = [lazyScreen(roles.load), lazyScreen(users.load), lazyScreen(audit.load)];
    const idle = idleMoments();
    // The same screen twice (a page and a shortcut to it) is fetched once.
    prefetchScreens([screens[0], screens[1], screens[0], screens[2]], idle.schedule);

    expect(roles.calls).toHaveLength(0);
    await idle.pass();
    expect(roles.calls).toHaveLength(1);
    // Nothing more is asked for while the first chunk is on its way.
    expect(idle.waiting).toHaveLength(0);

    roles.calls[0].reject(new Error("chunk missing"));
    await idle.pass();
    await idle.pass();
    expect(users.calls).toHaveLength(1);
    users.calls[0].resolve(Settings);
    await idle.pass();
    await idle.pass();
    expect(audit.calls).toHaveLength(1);
    audit.calls[0].resolve(Settings);
    await idle.pass();
    await idle.pass();
    expect(idle.waiting).toHaveLength(0);
    expect([roles.calls.length, users.calls.length, audit.calls.length]).toEqual([1, 1, 1]);
  });

  it("stops at once when called off, also while a chunk is on its way", async () => {
    const [roles, users] = [chunk(), chunk()];
    const idle = idleMoments();
    const stop = prefetchScreens([lazyScreen(roles.load), lazyScreen(users.load)], idle.schedule);
    await idle.pass();
    stop();
    roles.calls[0].resolve(Settings);
    await idle.pass();
    await idle.pass();
    expect(users.calls).toHaveLength(0);
    expect(idle.waiting).toHaveLength(0);

    const before = idleMoments();
    prefetchScreens([lazyScreen(users.load)], before.schedule)();
    expect(before.waiting).toHaveLength(0);
    expect(users.calls).toHaveLength(0);
  });
});
