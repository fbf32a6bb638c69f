#pragma once

// The style sheet and images compiled into the program. The library is
// static, so whoever shows them makes sure they are registered.
namespace Resources {
void init();
}
