#include "archives/KEYItem.h"

#include "archives/BIF.h"

namespace wg {

QByteArray KEYItem::Data() const { return myBIFParent ? myBIFParent->Data(myBIFItemIndex) : QByteArray(); }

qint32 KEYItem::DataSize() const { return myBIFParent ? myBIFParent->DataSize(myBIFItemIndex) : 0; }

} // namespace wg
