// Builds and runs the desktop application; returns the process exit status.
#pragma once

namespace brightfold::gtk {

int run(int argc, char** argv);

}  // namespace brightfold::gtk
