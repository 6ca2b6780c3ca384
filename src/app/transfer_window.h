#pragma once
// Opening the transfer window ("Remote Server - [ host ]") from the publish dialog. The dialog
// takes the runner as a value, so tests replace it and no modal window can block them.

#include <QWidget>
#include <functional>

#include "ftp/profile.h"
#include "ftp/publish_list.h"
#include "util/user_prompt.h"

namespace luma {

// Shows the transfer window modally for profile (its FTP control set up from the profile and the
// firewall entry it names) with the upload lists; true when it closed with the upload completed.
using TTransferWindowRunner =
    std::function<bool(QWidget* parent, const TProfile& profile, const TUploadLists& lists)>;

// The real window, asking its questions through prompt.
bool RunTransferWindow(QWidget* parent, const TProfile& profile, const TUploadLists& lists, TUserPrompt& prompt);

}  // namespace luma
