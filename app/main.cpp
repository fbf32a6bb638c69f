#include "app/QuavrintSync.h"
#include "app/applicationClass.h"

int main(int argc, char* argv[])
{
    int exitCode = 0;
    {
        applicationClass app(argc, argv);
        {
            QuavrintSync window;
            window.show();
            exitCode = app.exec();
        }
    }
    return exitCode;
}
