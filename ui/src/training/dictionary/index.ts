// Training's dictionary rows, one file per screen group.
import { bookingRows } from "./booking";
import { programsRows } from "./programs";
import { trainersRows } from "./trainers";
import { vocabularyRows } from "./vocabularies";
import { workoutsRows } from "./workouts";

export const trainingRows: Readonly<Record<string, string>> = {
  ...vocabularyRows,
  ...trainersRows,
  ...bookingRows,
  ...programsRows,
  ...workoutsRows,
};
