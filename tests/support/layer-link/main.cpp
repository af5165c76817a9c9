// A program made of one layer's library whole (every object of it, used or not), so
// that its link shows what the layer needs: the `layering_links` test reads the
// shared libraries it names.
int main()
{
    return 0;
}
