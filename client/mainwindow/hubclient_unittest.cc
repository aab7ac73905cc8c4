#include "ui_hubclient.h"  // before the window that holds it
#include "mainwindow/hubclient.h"
#include "gtest/gtest.h"
TEST(HubclientFormTest, Builds) { hubclient w; }
