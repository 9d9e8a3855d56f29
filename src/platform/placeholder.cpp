// placeholder until the virtual PC lands
