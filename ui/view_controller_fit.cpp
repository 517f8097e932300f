// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's height: wrapped notes and texts take the lines they need at its width.

#include <QLayout>
#include <algorithm>

#include "ui/view_controller.h"

namespace {

// A wrapped note under a field takes the lines its text needs at the field column's width,
// as a fixed height, and asks the form for no height for a width. Qt's form layout, asked for
// a height at a width while a note shows above rows that were shown before and are hidden
// now, answers about one row short, and the row under the note gets no height at all.
void fit_note(QLabel* note) {
  if (!note || note->isHidden()) return;
  QSizePolicy policy = note->sizePolicy();
  if (policy.hasHeightForWidth()) {
    policy.setHeightForWidth(false);
    note->setSizePolicy(policy);
  }
  // A fixed height is a least height too, and a label never answers a height under its
  // least one: let go of the old height first, or a note could never lose a line.
  note->setMinimumHeight(0);
  note->setFixedHeight(note->heightForWidth(note->width()));
}

}  // namespace

void ViewController::fit_notes() {
  QLayout* layout = view_->centralWidget()->layout();
  if (!layout) return;
  // The notes' widths first, then their lines at those widths.
  layout->activate();
  for (QLabel* note : {outlets_.password_note, outlets_.address_family_note, outlets_.address_note})
    fit_note(note);
  layout->activate();
}

// What the window's layout needs at `width`: the size hint does not say how many lines the
// wrapped texts beside the lights and over the form take at that width.
int ViewController::height_for_width(int width) const {
  const QWidget* central = view_->centralWidget();
  const QLayout* layout = central->layout();
  if (!layout || !layout->hasHeightForWidth()) return 0;
  const int menu = view_->sizeHint().height() - central->sizeHint().height();
  return menu + layout->totalHeightForWidth(width);
}

// A note takes lines of its own; the window grows rather than squeeze the form or cut the
// note short. The texts beside the lights wrap too, and grow it the same way.
void ViewController::grow_to_fit() {
  fit_notes();
  fit_height(std::max(view_->width(), view_->sizeHint().width()));
}

// The window is as tall as its rows and texts need at `width`, no taller: a row or a note
// that goes away takes its height with it, and no empty band is left above the status
// texts. Only the width is the user's to change.
void ViewController::fit_height(int width) {
  // The window's least height follows its content only once its own layout has been told,
  // which would come later from the event loop: a resize now would stop at the old one.
  if (QLayout* window_layout = view_->layout()) window_layout->activate();
  const int hint = height_for_width(width);
  const int needed = std::max(hint > 0 ? hint : view_->sizeHint().height(), view_->minimumHeight());
  view_->setMaximumHeight(needed);
  view_->resize(width, needed);
}
