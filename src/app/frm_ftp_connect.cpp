// Placeholder until the transfer window lands.
#include "app/transfer_window.h"

namespace luma {

bool RunTransferWindow(QWidget*, const TProfile&, const TUploadLists&, TUserPrompt&) { return false; }

}  // namespace luma
