// The group-classes week: planning classes and managing who is booked.
export function ClassesPage() {
  return null;
}
