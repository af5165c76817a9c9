#pragma once

// The elements of a GStreamer pipeline that the program built.

#include <gst/gst.h>

#include <QByteArray>

#include <algorithm>
#include <initializer_list>

namespace muralis::test {

// The first element in `bin` (searched through its bins) whose class names all of `words`.
inline GstElement* findElement(GstElement* bin, std::initializer_list<const char*> words)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        const QByteArray klass
            = gst_element_class_get_metadata(GST_ELEMENT_GET_CLASS(element), GST_ELEMENT_METADATA_KLASS);
        if (std::all_of(words.begin(), words.end(), [&](const char* word) { return klass.contains(word); }))
            found = element;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace muralis::test
