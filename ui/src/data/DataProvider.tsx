// The signed-in user's members, packages, offers and settings, read once and kept in memory
// for every screen; screens ask for a fresh read after a change of their own.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode, type SetStateAction } from "react";
import { useAuth } from "../auth/AuthProvider";
import { invokeCommand } from "../lib/commands";
import { readStorage, writeStorage } from "../lib/storage";
import type { Member, Offer, Package } from "../members/types";
import { setCurrency } from "../shared/format";
import { clearMemberPhotos, dropMemberPhotos } from "../shared/memberPhotos";
import { firstMembersCount, firstScreenOf, firstScreenSettled, resetFirstScreen, type FirstScreen } from "./firstScreen";
import {
  byId, cardFee, currencyOf, emptiedOnFailure, keptOnFailure, membersReadArgs, whatsAppOptions,
  type Settings, type WhatsAppOptions,
} from "./dataLogic";

// The club's currency as last read, so that the first figures of a page load are written in it
// rather than in the default until the settings arrive.
const currencyKey = "club_currency";
setCurrency(readStorage(currencyKey));

export interface DataValue {
  members: Member[];
  /**
   * The newest members, read ahead of the whole list on a page load that opens on the members
   * list, so that its first rows show at once; null once the whole list has been read.
   */
  firstMembers: Member[] | null;
  packages: Package[];
  offers: Offer[];
  settings: Settings;
  qrCardFee: number;
  membersById: Map<string, Member>;
  packagesById: Map<string, Package>;
  offersById: Map<string, Offer>;
  wa: WhatsAppOptions;
  loaded: boolean;
  reload: () => Promise<void>;
  reloadMembers: () => Promise<void>;
  reloadSettings: () => Promise<void>;
}

const DataContext = createContext<DataValue | null>(null);

const membersPeriodMs = 60_000;

const readMembers = () => invokeCommand<Member[]>("get_members", membersReadArgs);
const readFirstMembers = () => invokeCommand<Member[]>("get_members", { ...membersReadArgs, limit: firstMembersCount });

export function DataProvider({ children }: { children: ReactNode }) {
  const { user, hasPermission } = useAuth();
  const [members, setMembers] = useState<Member[]>([]);
  const [firstMembers, setFirstMembers] = useState<Member[] | null>(null);
  // Whether the whole list has been read since sign-in: only the first read shows the newest first.
  const wholeListRead = useRef(false);
  const [packages, setPackages] = useState<Package[]>([]);
  const [offers, setOffers] = useState<Offer[]>([]);
  const [settings, setSettings] = useState<Settings>({});
  const [loaded, setLoaded] = useState(false);
  // A reply that arrives after the provider is gone is dropped.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      // Photos were fetched under this user's gender scope; the next user asks afresh.
      dropMemberPhotos();
    };
  }, []);

  const reloadSettings = useCallback(async () => {
    try {
      const read = await invokeCommand<Settings>("get_settings");
      if (!mounted.current) return;
      setSettings(read);
      const currency = currencyOf(read);
      setCurrency(currency);
      writeStorage(currencyKey, currency);
    } catch {
      // The previous settings stay.
    }
  }, []);

  // The whole list takes the place of the newest members shown before it.
  const showWholeList = useCallback((next: SetStateAction<Member[]>) => {
    wholeListRead.current = true;
    setMembers(next);
    setFirstMembers(null);
  }, []);

  const reloadMembers = useCallback(async () => {
    const [read] = await Promise.allSettled([readMembers()]);
    if (mounted.current) showWholeList(emptiedOnFailure(read));
  }, [showWholeList]);

  // Read through a ref, so that the reads below keep one identity and run only when the user changes.
  const permissions = useRef(hasPermission);
  permissions.current = hasPermission;
  const firstScreen = useCallback((): FirstScreen => firstScreenOf(window.location.pathname, permissions.current), []);

  // On the page's first read, a members list that opens first gets the newest members before
  // the whole list; a failed read of them leaves the list to the whole read.
  const readWholeMembers = useCallback(async () => {
    let screen = wholeListRead.current ? "other" : firstScreen();
    if (screen === "members") {
      try {
        const newest = await readFirstMembers();
        if (mounted.current && !wholeListRead.current) setFirstMembers(newest);
      } catch {
        // The whole read, at once, shows the list.
        screen = "other";
      }
    }
    await firstScreenSettled(screen);
    return readMembers();
  }, [firstScreen]);

  const reload = useCallback(async () => {
    // Photos may have changed on another computer; drawn pictures ask again once.
    clearMemberPhotos();
    const [membersRead, packagesRead, offersRead] = await Promise.allSettled([
      readWholeMembers(),
      invokeCommand<Package[]>("get_packages"),
      invokeCommand<Offer[]>("get_offers"),
      reloadSettings(),
    ]);
    if (!mounted.current) return;
    showWholeList((previous) => keptOnFailure(membersRead, previous));
    setPackages((previous) => keptOnFailure(packagesRead, previous));
    setOffers((previous) => keptOnFailure(offersRead, previous));
    setLoaded(true);
  }, [reloadSettings, readWholeMembers, showWholeList]);

  // Every fresh user record (sign-in, and each session check when the window regains focus).
  useEffect(() => {
    if (!user) {
      setMembers([]);
      setFirstMembers(null);
      wholeListRead.current = false;
      setLoaded(false);
      dropMemberPhotos();
      resetFirstScreen();
      return;
    }
    void reload();
  }, [user, reload]);

  const mayViewMembers = Boolean(user) && hasPermission("members", "view");
  useEffect(() => {
    if (!mayViewMembers) return;
    const timer = window.setInterval(() => void reloadMembers(), membersPeriodMs);
    return () => window.clearInterval(timer);
  }, [user, mayViewMembers, reloadMembers]);

  // Each lookup is rebuilt only when its own list changes.
  const membersById = useMemo(() => byId(members), [members]);
  const packagesById = useMemo(() => byId(packages), [packages]);
  const offersById = useMemo(() => byId(offers), [offers]);
  const wa = useMemo(() => whatsAppOptions(settings), [settings]);

  const value = useMemo<DataValue>(
    () => ({
      members,
      firstMembers,
      packages,
      offers,
      settings,
      qrCardFee: cardFee(settings),
      membersById,
      packagesById,
      offersById,
      wa,
      loaded,
      reload,
      reloadMembers,
      reloadSettings,
    }),
    [members, firstMembers, packages, offers, settings, membersById, packagesById, offersById, wa, loaded, reload, reloadMembers, reloadSettings],
  );
  return <DataContext.Provider value={value}>{children}</DataContext.Provider>;
}

export function useData(): DataValue {
  const value = useContext(DataContext);
  if (!value) throw new Error("useData must be used within a DataProvider");
  return value;
}
