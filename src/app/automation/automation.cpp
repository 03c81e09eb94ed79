#include "app/automation/automation.h"

namespace quillery::automation {

std::atomic<bool> automation_mode{false};

}  // namespace quillery::automation
