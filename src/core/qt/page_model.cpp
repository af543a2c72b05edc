/*
 * Defines the constructors; the default one takes appContainer(), so it throws unless
 * setAppContainer() has already run.
 */
#include "core/qt/page_model.h"

#include "core/qt/app_container.h"

namespace pelora::core {

PageModel::PageModel(QObject* parent) : PageModel(appContainer(), parent) {}

PageModel::PageModel(ProviderContainer& container, QObject* parent) : QObject(parent), _container(container) {}

PageModel::~PageModel() = default;

}  // namespace pelora::core
