/*
 * Opens URLs with the desktop's own handler, ignoring whether that worked.
 */
#include "platform/workspace.h"

#include <QDesktopServices>

void open_url(const QUrl& url) { QDesktopServices::openUrl(url); }
