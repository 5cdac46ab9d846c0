/*
 * Binds the members area's command names to the functions that carry them out, so a request by
 * name reaches the right handler with its arguments in the right places. One call fills the table
 * it is given and then marks a subset of those commands as reads. No rule about members is applied
 * here: sessions, permissions and checks belong to the handlers.
 */
#include "members/commands.hpp"

#include "commands/command_table.hpp"
#include "members/add_member.hpp"
#include "members/attendance.hpp"
#include "members/checkin.hpp"
#include "members/codes.hpp"
#include "members/freezes.hpp"
#include "members/import.hpp"
#include "members/leaderboard.hpp"
#include "members/member_edit.hpp"
#include "members/member_list.hpp"
#include "members/packages.hpp"
#include "members/progress.hpp"
#include "members/subscriptions.hpp"
#include "members/timeline.hpp"

namespace zarvo {

// Each entry gives the command's name, its handler and the names of the request's arguments. In
// the card and freeze entries the names follow the handler's parameters after `state`, in the same
// order, so a parameter added or moved there needs the same change here.
void register_member_commands(CommandTable& t) {
    t.add("get_members", get_members, {"token", "withPhotos", "limit"});
    t.add("get_member_photo", get_member_photo, {"token", "memberId"});
    t.add("add_member", add_member, {"token", "member", "paymentMethod", "referredBy", "leadId", "giftCode"});

    t.add("get_packages", get_packages, {"token"});
    t.add("add_package", add_package, {"token", "package"});
    t.add("update_package", update_package, {"token", "package"});
    t.add("delete_package", delete_package, {"token", "id"});
    t.add("get_offers", get_offers, {"token"});
    t.add("add_offer", add_offer, {"token", "offer"});
    t.add("update_offer", update_offer, {"token", "offer"});
    t.add("delete_offer", delete_offer, {"token", "id"});

    t.add("renew_member", renew_member, {"token", "req"});
    t.add("collect_member_payment", collect_member_payment, {"token", "memberId", "amount", "method", "note"});

    // `count` and `codes` are two ways into one command: when `codes` is present, `count` is
    // ignored.
    t.add("generate_qr_codes", generate_qr_codes, {"token", "count", "batchId", "format", "codes"});
    t.add("generate_unique_qr_for_member", generate_unique_qr_for_member, {"token", "memberId"});
    t.add("check_qr_stock", check_qr_stock, {"token"});
    t.add("get_qr_batches", get_qr_batches, {"token"});
    t.add("get_qr_codes_by_batch", get_qr_codes_by_batch, {"token", "batchId"});
    t.add("delete_qr_batch", delete_qr_batch, {"token", "batchId"});

    t.add("log_checkin", log_checkin, {"token", "memberId", "method"});
    t.add("get_member_by_qr", get_member_by_qr, {"token", "code"});

    t.add("update_member", update_member, {"token", "member", "paymentMethod"});
    t.add("set_member_block", set_member_block, {"token", "memberId", "blocked", "reason"});
    t.add("adjust_sessions", adjust_sessions, {"token", "memberId", "delta"});
    t.add("delete_member", delete_member, {"token", "id"});

    // Freezing is asked for by member, but ending a freeze goes by the freeze's own id, which the
    // two listings below return in their rows.
    t.add("freeze_member", freeze_member, {"token", "memberId", "startDate", "days", "reason"});
    t.add("unfreeze_member", unfreeze_member, {"token", "freezeId"});
    t.add("get_active_freezes", get_active_freezes, {"token"});
    t.add("get_member_freezes", get_member_freezes, {"token", "memberId"});

    t.add("get_attendance_logs", get_attendance_logs, {"token", "memberId"});
    t.add("get_daily_attendance", get_daily_attendance, {"token", "startTimestamp", "endTimestamp", "withPhotos"});
    t.add("delete_attendance", delete_attendance, {"token", "id"});
    t.add("get_leaderboard", get_leaderboard, {"token", "from", "to", "tzOffset", "limit"});

    t.add("get_member_timeline", get_member_timeline, {"token", "memberId"});

    t.add("add_progress", add_progress, {"token", "entry"});
    t.add("get_progress", get_progress, {"token", "memberId"});
    t.add("delete_progress", delete_progress, {"token", "id"});

    t.add("import_members", import_members, {"token", "rows", "recordPayments"});

    // The names must match those added above. Every `get_` command is here, plus `check_qr_stock`;
    // commands that change data stay out, such as `generate_unique_qr_for_member`, which hands a
    // code to a member. A new command that only reads has to be added to this list as well.
    t.mark_reads({"get_members", "get_member_photo", "get_packages", "get_offers", "check_qr_stock", "get_qr_batches",
                  "get_qr_codes_by_batch", "get_member_by_qr", "get_active_freezes", "get_member_freezes",
                  "get_attendance_logs", "get_daily_attendance", "get_leaderboard", "get_member_timeline",
                  "get_progress"});
}

}  // namespace zarvo
