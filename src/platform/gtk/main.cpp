/*
 * Passes the command line to run and returns its result as exit status.
 */
#include "platform/gtk/desktop_app.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main(int argc, char** argv) { return brightfold::gtk::run(argc, argv); }
