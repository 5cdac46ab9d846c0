// The front-end's session: the only place that starts or ends one.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { describeCommandError, invokeRaw } from "../lib/commands";
import { readStorage, removeStorage, writeStorage } from "../lib/storage";
import { checkSessionOf } from "./sessionCheck";

export interface UserProfile {
  id: string;
  email: string;
  fullName: string;
  roles: string[];
  isSuperAdmin: boolean;
  genderScope: "male" | "female" | "all";
}

export interface LoginResponse {
  token: string;
  user: UserProfile;
  permissions: string[];
  defaultPassword: boolean;
}

export interface AuthValue {
  token: string | null;
  user: UserProfile | null;
  permissions: string[];
  loading: boolean;
  /**
   * `welcome` runs between the back end's yes and the session taking effect: the sign-in page
   * greets the user there, before the routes see a signed-in user and move on.
   */
  login: (email: string, password: string, welcome?: Welcome) => Promise<void>;
  setupFirstAdmin: (fullName: string, email: string, password: string, welcome?: Welcome) => Promise<void>;
  mustChangePassword: boolean;
  passwordChanged: () => void;
  logout: () => Promise<void>;
  checkSession: () => Promise<void>;
  hasPermission: (key: string, action?: string) => boolean;
  isSuperAdmin: boolean;
}

export type Welcome = () => Promise<void>;

const AuthContext = createContext<AuthValue | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [token, setToken] = useState<string | null>(() => readStorage("auth_token"));
  const [user, setUser] = useState<UserProfile | null>(null);
  const [permissions, setPermissions] = useState<string[]>([]);
  const [loading, setLoading] = useState<boolean>(() => Boolean(readStorage("auth_token")));
  const [mustChangePassword, setMustChangePassword] = useState<boolean>(() => readStorage("kz_must_change_pw") === "1");

  const clearSession = useCallback(() => {
    removeStorage("auth_token");
    removeStorage("kz_must_change_pw");
    setMustChangePassword(false);
    setToken(null);
    setUser(null);
    setPermissions([]);
  }, []);

  const checkSession = useCallback(async () => {
    const stored = readStorage("auth_token");
    if (!stored) {
      setLoading(false);
      return;
    }
    try {
      const response = await checkSessionOf<LoginResponse>(stored);
      setUser(response.user);
      setPermissions(response.permissions);
    } catch {
      clearSession();
    } finally {
      setLoading(false);
    }
  }, [clearSession]);

  const applyLoginResponse = useCallback((response: LoginResponse) => {
    writeStorage("auth_token", response.token);
    if (response.defaultPassword) writeStorage("kz_must_change_pw", "1");
    else removeStorage("kz_must_change_pw");
    setMustChangePassword(response.defaultPassword);
    setToken(response.token);
    setUser(response.user);
    setPermissions(response.permissions);
  }, []);

  const enter = useCallback(
    async (command: string, req: Record<string, string>, welcome?: Welcome) => {
      let response: LoginResponse;
      try {
        response = await invokeRaw<LoginResponse>(command, { req });
      } catch (failure) {
        throw new Error(describeCommandError(failure));
      }
      await welcome?.();
      applyLoginResponse(response);
    },
    [applyLoginResponse],
  );

  const login = useCallback(
    (email: string, password: string, welcome?: Welcome) => enter("login", { email, password }, welcome),
    [enter],
  );

  const setupFirstAdmin = useCallback(
    (fullName: string, email: string, password: string, welcome?: Welcome) =>
      enter("create_first_admin", { fullName, email, password }, welcome),
    [enter],
  );

  const passwordChanged = useCallback(() => {
    removeStorage("kz_must_change_pw");
    setMustChangePassword(false);
  }, []);

  const logout = useCallback(async () => {
    const stored = readStorage("auth_token");
    if (stored) {
      try {
        await invokeRaw("logout", { token: stored });
      } catch {
        // The local sign-out happens anyway.
      }
    }
    clearSession();
  }, [clearSession]);

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void checkSession();
  }, [checkSession]);

  // The token field is read through a ref so the focus listener stays registered once.
  const tokenRef = useRef(token);
  tokenRef.current = token;
  useEffect(() => {
    const onFocus = () => {
      if (tokenRef.current) void checkSession();
    };
    const onExpired = () => clearSession();
    window.addEventListener("focus", onFocus);
    window.addEventListener("auth:expired", onExpired);
    return () => {
      window.removeEventListener("focus", onFocus);
      window.removeEventListener("auth:expired", onExpired);
    };
  }, [checkSession, clearSession]);

  const permissionSet = useMemo(() => new Set(permissions), [permissions]);
  const isSuperAdmin = Boolean(user?.isSuperAdmin) || permissionSet.has("all:all");

  const hasPermission = useCallback(
    (key: string, action = "view") => {
      if (!user) return false;
      if (isSuperAdmin) return true;
      return permissionSet.has(`${key}:${action}`);
    },
    [user, isSuperAdmin, permissionSet],
  );

  const value = useMemo<AuthValue>(
    () => ({
      token, user, permissions, loading, login, setupFirstAdmin, mustChangePassword, passwordChanged,
      logout, checkSession, hasPermission, isSuperAdmin,
    }),
    [token, user, permissions, loading, login, setupFirstAdmin, mustChangePassword, passwordChanged,
      logout, checkSession, hasPermission, isSuperAdmin],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within an AuthProvider");
  return value;
}

export const useHasPermission = () => useAuth().hasPermission;
