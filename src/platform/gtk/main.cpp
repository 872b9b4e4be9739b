#include "app/app_info.hpp"
#include "host/huge_page_heap.hpp"
#include "platform/gtk/desktop_app.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main(int argc, char** argv) {
    using namespace brightfold;
    const std::string folder = gtk::userDataFolder();
    host::startWithHugePageHeap(argv, folder.empty() ? 0 : host::fileBytes(folder + "/" + kDataFileName));
    return gtk::run(argc, argv);
}
