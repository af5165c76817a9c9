#pragma once

namespace muralis {

class PageRegistry;

// Registers the view of every page of the main window.
void registerScreenPages(PageRegistry& registry);

} // namespace muralis
