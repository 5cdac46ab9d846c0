#pragma once

namespace zarvo {

class CommandTable;

// Products, the stock ledger, sales, refunds, the sales figures and the inventory report.
void register_store_commands(CommandTable& t);

}  // namespace zarvo
