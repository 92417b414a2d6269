#include "app/OptionsDialog.h"

void OpenOptionsDialog() {}
