// The member's monthly report: this month's visits, streaks, measurements and badges on one
// A4 page the club can hand over or send.
import { invokeCommand, tzOffset } from "../lib/commands";
import { absoluteUrl, printDocument } from "../shared/print";
import { monthlyReportDocument, type Achievements, type MemberTimeline, type ProgressReading } from "./profileLogic";
import type { Member } from "./types";

export interface MonthlyReportOptions {
  clubName: string;
  logo: string;
  primary: string;
  packageName: string | null;
}

/** A part that cannot be read is left out; the report prints with what there is. */
async function orEmpty<T>(call: Promise<T>, empty: T): Promise<T> {
  try {
    return (await call) ?? empty;
  } catch {
    return empty;
  }
}

export async function printMonthlyReport(member: Member, options: MonthlyReportOptions): Promise<void> {
  const [timeline, achievements, progress] = await Promise.all([
    orEmpty<MemberTimeline | null>(invokeCommand<MemberTimeline>("get_member_timeline", { memberId: member.id }), null),
    orEmpty<Achievements | null>(
      invokeCommand<Achievements>("get_member_achievements", { memberId: member.id, tzOffset: tzOffset() }),
      null,
    ),
    orEmpty<ProgressReading[]>(invokeCommand<ProgressReading[]>("get_progress", { memberId: member.id }), []),
  ]);
  const report = monthlyReportDocument({
    member,
    clubName: options.clubName,
    logo: absoluteUrl(options.logo),
    primary: options.primary,
    packageName: options.packageName,
    visits: timeline?.visits ?? [],
    achievements,
    progress: Array.isArray(progress) ? progress : [],
  });
  printDocument(report.title, report.body, report.css);
}
