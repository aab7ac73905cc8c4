#pragma once

// Whole-program tests read what the message boxes said and have each one
// confirmed: with CORVALA_TEST_BOXES naming a file, every box appends its
// name and text (one line) there and is accepted after 200 ms. Only a
// program built with the test hooks installs it; the shipped program
// leaves this file out.

#include "shell/message_boxes.h"

class TestBoxesFile : public BoxPresenter {
 public:
  int present(QDialog* box) override;
};

// Installs the recorder when CORVALA_TEST_BOXES is set; the presenter it
// installed, or null.
BoxPresenter* installTestBoxesFromEnvironment();
