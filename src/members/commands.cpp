#include "members/commands.hpp"

#include "commands/command_table.hpp"
#include "members/add_member.hpp"
#include "members/codes.hpp"
#include "members/member_list.hpp"
#include "members/packages.hpp"
#include "members/subscriptions.hpp"

namespace zarvo {

void register_member_commands(CommandTable& t) {
    t.add("get_members", get_members, {"token"});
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

    t.add("generate_qr_codes", generate_qr_codes, {"token", "count", "batchId", "format"});
    t.add("generate_unique_qr_for_member", generate_unique_qr_for_member, {"token", "memberId"});
    t.add("check_qr_stock", check_qr_stock, {"token"});
    t.add("get_qr_batches", get_qr_batches, {"token"});
    t.add("get_qr_codes_by_batch", get_qr_codes_by_batch, {"token", "batchId"});
    t.add("delete_qr_batch", delete_qr_batch, {"token", "batchId"});
}

}  // namespace zarvo
