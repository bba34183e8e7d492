#pragma once
// The Decrypt page: its texts, and what it shows for each file dropped on it.

#include "ui/jobs/window_batch.h"

class QWidget;

namespace cloakwing {

class FilePage;

FilePage* make_decrypt_page(QWidget* tab);

// A box for each file, and the delete-or-hide dialog for each that went through.
void show_decrypted(const FileReport& report, OutcomeView& view);

}  // namespace cloakwing
