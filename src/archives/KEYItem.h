#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace wg {

class BIF;
class KEY;

// One entry of a KEY index: name, type and id, where it lies (BIF and item
// index) and its KEY. Its bytes come through its BIF; an entry without one
// (imported, or naming a BIF the KEY lacks) has an empty block and size 0.
// The KEY is borrowed; the BIF is shared with the KEY that lists it.
class KEYItem {
public:
    [[nodiscard]] qint32 ResId() const { return mResID; }
    void ResId(qint32 id) { mResID = id; }
    [[nodiscard]] QString ResRef() const { return mResRefLength < 0 ? mResRef : mResRef.left(mResRefLength); }
    void ResRef(const QString& resRef)
    {
        mResRef = resRef;
        mResRefLength = -1;
    }
    // The resref as the first `length` characters of the resource key, which
    // a large index then stores once instead of twice.
    void ResRefFromKey(const QString& key, qsizetype length)
    {
        mResRef = key;
        mResRefLength = length;
    }
    [[nodiscard]] qint32 ResType() const { return mResType; }
    void ResType(qint32 type) { mResType = type; }
    [[nodiscard]] BIF* BifParent() const { return myBIFParent.get(); }
    void BifParent(std::shared_ptr<BIF> bif) { myBIFParent = std::move(bif); }
    [[nodiscard]] qint32 BIfIndex() const { return myBIFIndex; }
    void BIfIndex(qint32 index) { myBIFIndex = index; }
    [[nodiscard]] KEY* KeyParent() const { return myKeyParent; }
    void KeyParent(KEY* key) { myKeyParent = key; }
    [[nodiscard]] qint32 KeyIndex() const { return myKeyIndex; }
    void KeyIndex(qint32 index) { myKeyIndex = index; }
    [[nodiscard]] qint32 BIfItemIndex() const { return myBIFItemIndex; }
    void BIfItemIndex(qint32 index) { myBIFItemIndex = index; }

    [[nodiscard]] QByteArray Data() const;
    [[nodiscard]] qint32 DataSize() const;

private:
    qint32 mResType = 0;
    QString mResRef;
    qsizetype mResRefLength = -1;  ///< -1: mResRef is the resref; else its length in the key held
    qint32 mResID = 0;
    std::shared_ptr<BIF> myBIFParent;  ///< shared, so an entry kept past its KEY stays safe
    KEY* myKeyParent = nullptr;
    qint32 myBIFIndex = 0;
    qint32 myKeyIndex = 0;
    qint32 myBIFItemIndex = 0;
};

} // namespace wg
