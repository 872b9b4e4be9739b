#include "host/huge_page_heap.hpp"
#include "platform/gtk/desktop_app.hpp"

int main(int argc, char** argv) {
    brightfold::host::startWithHugePageHeap(argv);
    return brightfold::gtk::run(argc, argv);
}
