// The VST3 module's factory as hosts see it: the audio processor class and the
// edit controller class, nothing else, whichever JUCE builds the module. JUCE
// 8's wrapper adds a third class (a "Plugin Compatibility Class", which only
// tells hosts that no VST2 plug-in is replaced); hosts list and store class
// tables, so a build on a newer JUCE must not show them a different one.
// JUCE's own factory is renamed at compile time (see CMakeLists.txt) and
// stands behind this one, which hands on everything else unchanged.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <cstring>

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
using namespace Steinberg;

bool isOfferedCategory (const char8* category)
{
    return std::strcmp (category, kVstAudioEffectClass) == 0 || std::strcmp (category, kVstComponentControllerClass) == 0;
}

class ProcessorAndControllerFactory final : public IPluginFactory3
{
public:
    explicit ProcessorAndControllerFactory (IPluginFactory* juceFactory) : inner (juceFactory)
    {
        void* asFactory3 = nullptr;
        if (inner->queryInterface (IPluginFactory3::iid, &asFactory3) == kResultOk)
            inner3 = static_cast<IPluginFactory3*> (asFactory3);

        for (int32 i = 0, n = inner->countClasses(); i < n && numOffered < maxOffered; ++i)
        {
            PClassInfo info {};
            if (inner->getClassInfo (i, &info) == kResultOk && isOfferedCategory (info.category))
            {
                offered[numOffered] = i;
                std::memcpy (offeredIds[numOffered], info.cid, sizeof (TUID));
                ++numOffered;
            }
        }
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid)
            || FUnknownPrivate::iidEqual (iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }

    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return numOffered; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return isOffered (index) ? inner->getClassInfo (offered[index], info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return isOffered (index) && inner3 != nullptr ? inner3->getClassInfo2 (offered[index], info) : kInvalidArgument;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return isOffered (index) && inner3 != nullptr ? inner3->getClassInfoUnicode (offered[index], info) : kInvalidArgument;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (cid == nullptr)
            return kInvalidArgument;
        for (int32 i = 0; i < numOffered; ++i)
            if (std::memcmp (cid, offeredIds[i], sizeof (TUID)) == 0)
                return inner->createInstance (cid, iid, obj);
        return kNoInterface;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

private:
    ~ProcessorAndControllerFactory()
    {
        if (inner3 != nullptr)
            inner3->release();
        inner->release();
    }

    bool isOffered (int32 index) const { return index >= 0 && index < numOffered; }

    static constexpr int32 maxOffered = 2;
    IPluginFactory* inner;
    IPluginFactory3* inner3 = nullptr;
    int32 offered[maxOffered] {};
    TUID offeredIds[maxOffered] {};
    int32 numOffered = 0;
    std::atomic<uint32> references { 1 };
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* juceFactory = juceGetPluginFactory();
    return juceFactory != nullptr ? new ProcessorAndControllerFactory (juceFactory) : nullptr;
}
