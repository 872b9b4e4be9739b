#include "platform/gtk/desktop_app.hpp"

int main(int argc, char** argv) { return brightfold::gtk::run(argc, argv); }
