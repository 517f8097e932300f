#include "app/app_mover.h"

void AppMover::move_to_applications() {}
