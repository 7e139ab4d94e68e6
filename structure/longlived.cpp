#include "structure/longlived.h"

#include "structure/fdmzolv.h"
#include "structure/folv.h"

namespace structure {

QObject *createDataModule()
{
    return new TFdmzolv;
}

QObject *createMainWindow()
{
    // Without a data module from the start-up list the window makes its own.
    return new TFolv(Fdmzolv);
}

} // namespace structure
