// Locker rentals: the tiles by status, renting, renewing and freeing.
export function LockersPage() {
  return null;
}
