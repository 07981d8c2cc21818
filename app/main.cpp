// vostrafel: the chart editor's window.
#include <QApplication>

#include "app/shell/application.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Tavrik::CVostrafelApp theApp;
    theApp.InitInstance();
    return theApp.ExitInstance();
}
