#include "system/commands.hpp"

#include "commands/command_table.hpp"

namespace zarvo {

void register_system_commands(CommandTable& t) {
    t.add("get_settings", get_settings, {"token"});
    t.add("save_settings", save_settings, {"token", "values"});
    t.add("get_qr_card_fee", get_qr_card_fee, {"token"});
    t.add("set_qr_card_fee", set_qr_card_fee, {"token", "fee"});
    t.add("get_system_info", get_system_info, {"token"});
    t.add("get_branding", get_branding);
    t.add("save_branding", save_branding, {"token", "values"});
    t.add("get_language", get_language);
    t.add("language_chosen", language_chosen);
    t.add("set_language", set_language, {"lang"});
    t.add("backup_now", backup_now, {"token"});
    t.add("get_wa_config", get_wa_config, {"token"});
    t.add("save_wa_config", save_wa_config, {"token", "config"});
    t.add("open_external", open_external, {"token", "url"});

    // get_branding and the language reads take the writer's lock themselves. A backup copies on
    // a connection of its own and takes the writer's lock for its audit row alone.
    t.mark_reads({"get_settings", "get_qr_card_fee", "get_system_info", "get_wa_config", "backup_now"});
}

}  // namespace zarvo
