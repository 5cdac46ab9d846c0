// Placeholder until the screen lands.
import { NotFoundPage } from "../frame/pages";

export function OffersPage() {
  return <NotFoundPage />;
}
