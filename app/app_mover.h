// Offers at launch to move the app into the Applications folder.
#pragma once

class AppMover {
 public:
  void move_to_applications();
};
